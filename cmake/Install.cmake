# Installs the manual page, the bash and zsh completions and the hooks beside the executable, whose own
# rule is in the top-level CMakeLists.txt. Git opens the page for "git varn-format --help"; Git's
# bash completion loads the completion file by this name from bash-completion's directories; the
# hooks live in share/git-varn-format: the server's is copied into a repository's hooks, and the
# pre-commit hook that "git varn-format --install-hook" writes runs the one there. That one is
# copied to the same place in the build tree too, so that a tool run from its build directory
# finds it beside its bin directory as an installed one does.
install(FILES ${PROJECT_SOURCE_DIR}/doc/git-varn-format.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/completion/git-varn-format.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME git-varn-format)
# zsh's completion directory of a prefix is share/zsh/site-functions; Debian's zsh looks, for
# packages under /usr, in share/zsh/vendor-completions instead. The prefix is known only when
# installing (cmake --install --prefix, or the packages' staging directory ending in /usr).
install(CODE "
  if(CMAKE_INSTALL_PREFIX MATCHES \"/usr$\")
    set(gvf_zsh_directory \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions\")
  else()
    set(gvf_zsh_directory \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/site-functions\")
  endif()
  file(INSTALL DESTINATION \"\${gvf_zsh_directory}\" TYPE FILE
       FILES \"${PROJECT_SOURCE_DIR}/contrib/completion/_git-varn-format\")
")
install(PROGRAMS ${PROJECT_SOURCE_DIR}/contrib/pre-receive ${PROJECT_SOURCE_DIR}/contrib/pre-commit
        DESTINATION ${CMAKE_INSTALL_DATADIR}/git-varn-format)
configure_file(${PROJECT_SOURCE_DIR}/contrib/pre-commit ${CMAKE_BINARY_DIR}/share/git-varn-format/pre-commit COPYONLY)
# The pre-commit framework's entry, which a "repo: local" hook runs from the PATH: beside the
# tool, in the build tree too.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/contrib/pre-commit-framework DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME git-varn-format-pre-commit-framework)
configure_file(${PROJECT_SOURCE_DIR}/contrib/pre-commit-framework
               ${CMAKE_BINARY_DIR}/bin/git-varn-format-pre-commit-framework COPYONLY)
