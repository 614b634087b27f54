cmake_minimum_required(VERSION 3.25)
# The layering check must catch a dependency pointing upwards in any folder and any library: a
# tree is generated where every folder's logic includes the program's main window and every
# library links the program, and the check must name each of them.
# Run with: cmake -DCHECK=... -DWORK=... -DWIDGETS_INCLUDE_DIR=... -P layering_selftest.cmake
set(folders geo core licence lookup service data search batch zip setup info ui)
set(libraries qm_geo qm_core qm_licence qm_lookup qm_service qm_data qm_search_logic qm_batch_conversion qm_zip_table
    qm_setup_station qm_info_logic qm_ui qm_data_ui qm_search qm_batch qm_zip qm_setup qm_info)
file(REMOVE_RECURSE ${WORK})
set(link_lines "")
foreach(dir IN LISTS folders)
    file(WRITE ${WORK}/${dir}/Upward.cpp "#include \"app/Main.h\"\n")
endforeach()
# A window may not reach above its own layer either.
file(WRITE ${WORK}/search/TUpward.cpp "#include \"service/LookupService.h\"\n")
foreach(lib IN LISTS libraries)
    string(APPEND link_lines "${lib}: qm_core qm_app\n")
endforeach()
file(WRITE ${WORK}/link_lines.txt "${link_lines}")
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK} -DWIDGETS_INCLUDE_DIR=${WIDGETS_INCLUDE_DIR}
                        -DLINK_LINES=${WORK}/link_lines.txt -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
    message(FATAL_ERROR "the layering check passed a tree with upward dependencies:\n${out}")
endif()
set(missed "")
foreach(dir IN LISTS folders)
    if(NOT out MATCHES "${dir}/Upward.cpp: includes app/Main.h")
        string(APPEND missed "  ${dir}/Upward.cpp\n")
    endif()
endforeach()
if(NOT out MATCHES "search/TUpward.cpp: includes service/LookupService.h")
    string(APPEND missed "  search/TUpward.cpp\n")
endif()
foreach(lib IN LISTS libraries)
    if(NOT out MATCHES "${lib}: links qm_app")
        string(APPEND missed "  ${lib} linking qm_app\n")
    endif()
endforeach()
if(missed)
    message(FATAL_ERROR "the layering check missed:\n${missed}\nIt said:\n${out}")
endif()
message(STATUS "layering self-test: every upward include and link line was refused")
