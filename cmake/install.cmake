# `make install` (`cmake --install`, with DESTDIR for packagers): the program in bin/, and the
# completion scripts, which the program itself writes at build time, where the shells look.
include(GNUInstallDirs)
install(TARGETS fennowick RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")

# A cross-built program does not run here, so there are no scripts to install with it.
if(NOT CMAKE_CROSSCOMPILING)
  set(completion_dir "${PROJECT_BINARY_DIR}/completions")
  set(completion_files
    "${completion_dir}/fennowick.bash" "${completion_dir}/_fennowick"
    "${completion_dir}/fennowick.fish")
  add_custom_command(
    OUTPUT ${completion_files}
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${completion_dir}"
    COMMAND fennowick gen-completions --shell bash --to "${completion_dir}"
    COMMAND fennowick gen-completions --shell zsh --to "${completion_dir}"
    COMMAND fennowick gen-completions --shell fish --to "${completion_dir}"
    DEPENDS fennowick
    COMMENT "Writing the completion scripts"
    VERBATIM)
  add_custom_target(fennowick_completions ALL DEPENDS ${completion_files})
  install(FILES "${completion_dir}/fennowick.bash"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME fennowick)
  install(FILES "${completion_dir}/_fennowick"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/zsh/site-functions")
  install(FILES "${completion_dir}/fennowick.fish"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d")
endif()
