# Embedded file tables: a folder of pictures and texts compiled into a program.
#
# talvo_embed_files(<target> DIR <folder> FUNCTION <name> [PREFIX <prefix>] [ORDER <file> ...])
#
# Generates, at build time, a C++ source that holds every file of <folder> (files named by ORDER first, in
# that order; the rest sorted by name) and defines `bool <name>()`, which publishes them with
# ZuResourceMappingDLL::registerTable under the names "<prefix>/<relative path>". The program calls <name>()
# (or the framework does, for its theme) and then reads the files as "dll:///<prefix>/<relative path>".
# The source is added to <target>, which must see the framework's headers.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TALVO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../tools/embed_files.py)

function(talvo_embed_files target)
    cmake_parse_arguments(E "" "DIR;FUNCTION;PREFIX" "ORDER" ${ARGN})
    if(NOT E_DIR OR NOT E_FUNCTION)
        message(FATAL_ERROR "talvo_embed_files: DIR and FUNCTION are required")
    endif()
    get_filename_component(dir ${E_DIR} ABSOLUTE)
    file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false ${dir}/*)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${E_FUNCTION}.cpp)
    set(order)
    if(E_ORDER)
        set(order --order ${E_ORDER})
    endif()
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${Python3_EXECUTABLE} ${TALVO_EMBED_SCRIPT} --dir ${dir} --prefix "${E_PREFIX}"
                --function ${E_FUNCTION} --output ${out} ${order}
        DEPENDS ${files} ${TALVO_EMBED_SCRIPT}
        COMMENT "Embedding ${E_DIR} as ${E_FUNCTION}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
endfunction()
