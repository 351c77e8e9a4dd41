# Embedded file tables: folders of pictures and texts compiled into a program.
#
# talvo_embed_files(<target> DIR <folder> [<folder> ...] FUNCTION <name> [PREFIX <prefix>] [ORDER <file> ...]
#                   [DEPENDS <file> ...])
#
# Generates, at build time, a C++ source that holds every file of the folders (files named by ORDER first, in
# that order; the rest sorted by name; a name in two folders is an error) and defines `bool <name>()`, which
# publishes them with ZuResourceMappingDLL::registerTable under the names "<prefix>/<relative path>". The
# program calls <name>() (or the framework does, for its theme) and then reads the files as
# "dll:///<prefix>/<relative path>". The source is added to <target>, which must see the framework's headers.
# DEPENDS names files that the build makes into the folders (see talvo_draw_pictures), so the table waits for
# them.
#
# talvo_draw_pictures(<variable> SCRIPT <script> SET <set> DIR <folder> FILES <file> ...)
#
# Draws pictures at build time: runs `<script> <set> <folder> <file>...` with Python 3, which writes exactly
# the listed files into <folder> (a build folder) and fails when its set draws other ones. <variable> receives
# the files' paths, for the DEPENDS of the table that embeds them. The script runs again when it changes.

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(TALVO_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../tools/embed_files.py)

function(talvo_embed_files target)
    cmake_parse_arguments(E "" "FUNCTION;PREFIX" "DIR;ORDER;DEPENDS" ${ARGN})
    if(NOT E_DIR OR NOT E_FUNCTION)
        message(FATAL_ERROR "talvo_embed_files: DIR and FUNCTION are required")
    endif()
    set(dirs)
    set(files)
    foreach(d ${E_DIR})
        get_filename_component(dir ${d} ABSOLUTE)
        list(APPEND dirs ${dir})
        # A folder the build fills is not looked into when configuring: its files are the DEPENDS.
        string(FIND "${dir}/" "${CMAKE_BINARY_DIR}/" in_build)
        if(NOT in_build EQUAL 0)
            file(GLOB_RECURSE found CONFIGURE_DEPENDS LIST_DIRECTORIES false ${dir}/*)
            list(APPEND files ${found})
        endif()
    endforeach()
    string(REPLACE ";" " " dirs_text "${E_DIR}")
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${E_FUNCTION}.cpp)
    set(order)
    if(E_ORDER)
        set(order --order ${E_ORDER})
    endif()
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${Python3_EXECUTABLE} ${TALVO_EMBED_SCRIPT} --dir ${dirs} --prefix "${E_PREFIX}"
                --function ${E_FUNCTION} --output ${out} ${order}
        DEPENDS ${files} ${E_DEPENDS} ${TALVO_EMBED_SCRIPT}
        COMMENT "Embedding ${dirs_text} as ${E_FUNCTION}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
endfunction()

function(talvo_draw_pictures variable)
    cmake_parse_arguments(P "" "SCRIPT;SET;DIR" "FILES" ${ARGN})
    if(NOT P_SCRIPT OR NOT P_SET OR NOT P_DIR OR NOT P_FILES)
        message(FATAL_ERROR "talvo_draw_pictures: SCRIPT, SET, DIR and FILES are required")
    endif()
    get_filename_component(script ${P_SCRIPT} ABSOLUTE)
    set(outputs)
    foreach(f ${P_FILES})
        list(APPEND outputs ${P_DIR}/${f})
    endforeach()
    add_custom_command(
        OUTPUT ${outputs}
        COMMAND ${Python3_EXECUTABLE} ${script} ${P_SET} ${P_DIR} ${P_FILES}
        DEPENDS ${script}
        COMMENT "Drawing the pictures of ${P_SET}"
        VERBATIM)
    set(${variable} ${outputs} PARENT_SCOPE)
endfunction()
