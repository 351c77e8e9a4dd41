# Run at build time (cmake -P): the public framework headers bring in no header from outside the framework that
# the C++ standard library does not bring in itself. Both translation units are preprocessed with the
# framework's own flags; the compiler's list of the headers it opened (-H, one dot per level of nesting) says
# which header included which.
#
#   COMPILER        the C++ compiler
#   FLAGS_FILE      the framework's flags, one per line (standard, definitions, include directories)
#   PUBLIC_SOURCE   includes every public header
#   STANDARD_SOURCE includes every header of the C++ standard library the compiler has
#   FRAMEWORK_DIR   the framework's source folder: headers under it are the framework's own
#   WORK_DIR        where the preprocessed output goes
#   STAMP           written when the check passes

cmake_minimum_required(VERSION 3.20)

file(STRINGS "${FLAGS_FILE}" flags)
list(FILTER flags EXCLUDE REGEX "^(-D|-I)?$")

# The headers the compiler opened for `source`, in order, each as "depth|real path".
function(opened_headers source out)
    get_filename_component(name "${source}" NAME_WE)
    execute_process(COMMAND "${COMPILER}" ${flags} -E -H "${source}" -o "${WORK_DIR}/${name}.i"
                    RESULT_VARIABLE result ERROR_VARIABLE listing)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "preprocessing ${source} failed:\n${listing}")
    endif()
    string(REPLACE ";" "\\;" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    set(headers "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^(\\.+) (.+)$")
            string(LENGTH "${CMAKE_MATCH_1}" depth)
            get_filename_component(path "${CMAKE_MATCH_2}" REALPATH)
            list(APPEND headers "${depth}|${path}")
        endif()
    endforeach()
    set(${out} "${headers}" PARENT_SCOPE)
endfunction()

opened_headers("${STANDARD_SOURCE}" standard)
set(allowed "")
foreach(entry IN LISTS standard)
    string(REGEX REPLACE "^[0-9]+\\|" "" path "${entry}")
    list(APPEND allowed "${path}")
endforeach()

opened_headers("${PUBLIC_SOURCE}" public)
if(NOT public)
    message(FATAL_ERROR "no header was opened for ${PUBLIC_SOURCE}: the check would pass having checked nothing")
endif()
get_filename_component(framework "${FRAMEWORK_DIR}" REALPATH)
set(chain "")
set(found "")
foreach(entry IN LISTS public)
    string(REGEX MATCH "^[0-9]+" depth "${entry}")
    string(REGEX REPLACE "^[0-9]+\\|" "" path "${entry}")
    # The chain of headers that led here: the includer is the entry one level up.
    math(EXPR kept "${depth} - 1")
    if(kept GREATER 0)
        list(SUBLIST chain 0 ${kept} chain)
    else()
        set(chain "")
    endif()
    set(includer "${PUBLIC_SOURCE}")
    if(chain)
        list(GET chain -1 includer)
    endif()
    list(APPEND chain "${path}")
    string(FIND "${path}" "${framework}/" at)
    if(at EQUAL 0 OR path IN_LIST allowed)
        continue()
    endif()
    # Named once, where a framework header brings it in (not for every header it brings in itself).
    string(FIND "${includer}" "${framework}/" at)
    if(at EQUAL 0)
        file(RELATIVE_PATH shown "${framework}" "${includer}")
        get_filename_component(header "${path}" NAME)
        list(APPEND found "  ${shown} includes <${header}> (${path})")
    endif()
endforeach()

if(found)
    list(JOIN found "\n" found)
    message(FATAL_ERROR "public framework headers include headers of the platform; keep platform types in _p.h "
                        "headers or behind handles:\n${found}")
endif()
file(WRITE "${STAMP}" "")
