# Compiler settings for everything in the project.

set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_CHECKED "-O1 -g1 -D_GLIBCXX_ASSERTIONS")

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wformat=2 -Wno-format-nonliteral -Werror)
# GCC 12 reports overlaps that cannot happen in the assignment of a short std::string.
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

if(VEXA_SANITIZE)
    add_compile_options(-fsanitize=${VEXA_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${VEXA_SANITIZE})
endif()
