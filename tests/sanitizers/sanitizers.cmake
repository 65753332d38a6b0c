# The environment of every test in the sanitizer build, for tests/CMakeLists.txt to hand
# to every test it defines.

# Built without the sanitizers: it is preloaded into the X server and the test tools too.
add_library(keep_libraries SHARED ${CMAKE_CURRENT_LIST_DIR}/keep_libraries.c)
target_compile_options(keep_libraries PRIVATE -fno-sanitize=all)
target_link_options(keep_libraries PRIVATE -fno-sanitize=all)

# A sanitizer report ends the process with its own exit code, so that it cannot pass for
# the game's exit code 1 after a start-up failure. The preloaded test libraries come
# before the sanitizer runtime, which is harmless as none of them allocates for the game.
set(SANITIZER_ENVIRONMENT
  "ASAN_OPTIONS=exitcode=99:detect_leaks=1:verify_asan_link_order=0"
  "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=exitcode=99:print_stacktrace=1:halt_on_error=1"
  "LD_PRELOAD=$<TARGET_FILE:keep_libraries>")
