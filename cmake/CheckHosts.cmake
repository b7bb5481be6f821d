# Checks the configured host names before they are composed into web
# addresses: each is a host name or address with an optional port, nothing
# more. Included by the top-level CMakeLists.txt; `cmake -DName=value -P
# cmake/CheckHosts.cmake` checks values on their own (the tests do).
set(quendly_host_variables PreviewHost EbayContentHost AmazonCaContentHost AmazonWidgetHostUS AmazonWidgetHostGB
    AmazonWidgetHostDE AmazonWidgetHostFR SpecialOfferHost MoneyMakersHost BannerHost)

function(quendly_check_host name)
    set(value "${${name}}")
    if(value MATCHES "://")
        set(why "names a scheme; the program adds \"http://\" itself")
    elseif(value MATCHES "[/?#]")
        set(why "holds a path; give the host alone")
    elseif(value MATCHES "[ \t@]" OR value STREQUAL "")
        set(why "is not a host name")
    elseif(NOT value MATCHES "^(\\[[0-9A-Fa-f:.]+\\]|[A-Za-z0-9._-]+)(:[0-9]+)?$")
        set(why "is not a host name with an optional port")
    else()
        string(REGEX MATCH ":([0-9]+)$" port "${value}")
        if(NOT port OR (CMAKE_MATCH_1 GREATER 0 AND CMAKE_MATCH_1 LESS 65536))
            return()
        endif()
        set(why "has no port a service can use")
    endif()
    message(FATAL_ERROR "${name} \"${value}\" ${why}. Set it to a host such as "
        "\"preview.example.org\" or \"127.0.0.1:8647\" (-D${name}=...), or go back to the default by removing "
        "the cached value: cmake -U${name} -B build, then configure again.")
endfunction()

foreach(name IN LISTS quendly_host_variables)
    if(DEFINED ${name})
        quendly_check_host(${name})
    endif()
endforeach()
if(CMAKE_SCRIPT_MODE_FILE)
    message(STATUS "hosts ok")
endif()
