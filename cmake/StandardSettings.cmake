# Compiler settings shared by every target of the project, as one INTERFACE target.
add_library(gvf_settings INTERFACE)
target_compile_options(gvf_settings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wsign-conversion -Wextra-semi
                       -Wnull-dereference)
# Warnings only GCC knows.
target_compile_options(gvf_settings INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wuseless-cast -Wlogical-op>)
if(GVF_WERROR)
  target_compile_options(gvf_settings INTERFACE -Werror)
endif()
target_compile_definitions(gvf_settings INTERFACE $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>)
if(GVF_SANITIZE)
  target_compile_options(gvf_settings INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(gvf_settings INTERFACE -fsanitize=address,undefined)
endif()
