# Packages made from the install rules: "cpack -G DEB" gives a Debian package, "cpack -G TGZ"
# a tarball. Both hold the tool, its manual page and bash completion, and the README and
# licence, which are installed into the documentation directory for them.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_NAME git-varn-format)
set(CPACK_PACKAGE_VENDOR "The git-varn-format developers")
set(CPACK_PACKAGE_CONTACT "The git-varn-format developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "run varn-format on the lines that a change touched")
set(CPACK_PACKAGE_DESCRIPTION "git varn-format runs the source formatter varn-format over exactly \
the lines that a change touched, and nothing else, then shows the result as a diff or a diffstat \
or writes it into the working tree, all at once or hunk by hunk. The formatter itself is a \
separate program.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION vcs)
# The oldest Git the tool supports (commands/git_version.hpp); Debian's versions of Git have
# the epoch 1.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "git (>= 1:2.29)")
# The C and C++ libraries the tool links come from dpkg-shlibdeps (package dpkg-dev) where it is.
find_program(GVF_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(GVF_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
