# Installs the manual page, the bash completion and the server's hook beside the executable,
# whose own rule is in the top-level CMakeLists.txt. Git opens the page for "git varn-format
# --help"; Git's bash completion loads the completion file by this name from bash-completion's
# directories; the hooks are copied from share/git-varn-format into a repository's hooks.
install(FILES ${PROJECT_SOURCE_DIR}/doc/git-varn-format.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/completion/git-varn-format.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME git-varn-format)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/contrib/pre-receive DESTINATION ${CMAKE_INSTALL_DATADIR}/git-varn-format)
