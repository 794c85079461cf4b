# Builds each probe of tests/CMakeLists.txt: a probe that includes a header of
# a higher layer must fail on exactly that include; one that includes a lower
# layer's header must build. Run as: cmake -DBUILD=dir -DPROBES=list -P this.
foreach(probe IN LISTS PROBES)
    string(REPLACE ":" ";" parts "${probe}")
    list(GET parts 0 target)
    list(GET parts 1 expect)
    list(GET parts 2 header)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target ${target}
                    OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
    if(expect STREQUAL "reaches")
        if(NOT rc EQUAL 0)
            message(FATAL_ERROR "${target}: ${header} should be reachable:\n${out}")
        endif()
    elseif(rc EQUAL 0 OR NOT out MATCHES "${header}: No such file")
        message(FATAL_ERROR "${target}: ${header} should be out of reach:\n${out}")
    endif()
    message(STATUS "${target}: ${expect} ${header}")
endforeach()
