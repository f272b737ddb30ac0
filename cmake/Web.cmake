# The browser build (scripts/web-build runs it under emcmake): the engine, the game and a page, on
# libraries built from Debian's sources into AR_WEB_PREFIX. No tests, benchmarks or service here.
set(AR_WEB_PREFIX "" CACHE PATH "The emscripten library prefix made by scripts/web-build")
set(AR_WEB_HEADERS "" CACHE PATH "Header-only libraries (nlohmann-json, CLI11) copied for the build")
set(AR_WEB_FONT "" CACHE FILEPATH "The zh-TW font bundled into the data file")
list(PREPEND CMAKE_FIND_ROOT_PATH "${AR_WEB_PREFIX}")
list(PREPEND CMAKE_PREFIX_PATH "${AR_WEB_PREFIX}")

find_package(SDL2 REQUIRED CONFIG)
# SDL2_image reads PNG with its built-in stb decoder, but its config file still asks for libpng:
# an empty stand-in satisfies it (nothing links against it).
add_library(PNG::PNG INTERFACE IMPORTED)
# harfbuzz's config names Threads::Threads; the page runs on one thread (emscripten's pthread
# functions without -pthread are single-threaded stand-ins), so that too links to nothing.
add_library(Threads::Threads INTERFACE IMPORTED)
find_package(SDL2_image REQUIRED CONFIG)
find_package(SDL2_ttf REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
find_package(box2d REQUIRED CONFIG)

# The static builds name their targets -static.
set(AR_WEB_LIBS)
foreach(t SDL2::SDL2 SDL2_image::SDL2_image SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer)
  if(TARGET ${t}-static)
    list(APPEND AR_WEB_LIBS ${t}-static)
  else()
    list(APPEND AR_WEB_LIBS ${t})
  endif()
endforeach()
list(APPEND AR_WEB_LIBS box2d::box2d)

# The game throws and catches (scene faults, bad files): keep exceptions on.
# Coroutines hand over to each other by tail calls (symmetric transfer): the wasm tail-call
# feature, in browsers since 2023 (Chrome 112, Firefox 121, Safari 18.2).
add_compile_options(-fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-mtail-call)
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/web/include")
add_link_options(-fexceptions)

add_library(arrow_headers INTERFACE)
target_include_directories(arrow_headers SYSTEM INTERFACE "${AR_WEB_HEADERS}")

include(cmake/GameLibraries.cmake)
target_link_libraries(arrow_platform PUBLIC arrow_headers PRIVATE ${AR_WEB_LIBS})
target_compile_definitions(arrow_app PUBLIC AR_DEFAULT_ASSETS="/assets")

add_executable(arrow-runner src/app/web/BrowserMain.cpp)
# The page is our own file beside the script (emcc's page generation runs a minifier that is broken
# in Debian's package).
set_target_properties(arrow-runner PROPERTIES SUFFIX ".js")
target_link_libraries(arrow-runner PRIVATE arrow_app ${AR_WEB_LIBS})
set(AR_WEB_PAGE "${CMAKE_SOURCE_DIR}/web")
target_link_options(arrow-runner PRIVATE
-sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=[FS,IDBFS,addRunDependency,removeRunDependency,lengthBytesUTF8,stringToUTF8,UTF8ToString]
  # SDL's audio and timers call these runtime helpers from its own JavaScript (a file: their names
  # start with "$", which the build's shell would expand).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${AR_WEB_PAGE}/runtime-helpers.json
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${AR_WEB_FONT}@/fonts/zh-tw.ttc"
  "SHELL:--pre-js ${AR_WEB_PAGE}/pre.js")
# The data file is packed and the page copied at the link: a change to an asset or to the page alone
# links again too.
file(GLOB_RECURSE AR_WEB_ASSETS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/*")
set_property(TARGET arrow-runner APPEND PROPERTY LINK_DEPENDS "${AR_WEB_PAGE}/pre.js"
  "${AR_WEB_PAGE}/arrow-runner.html" ${AR_WEB_ASSETS})
add_custom_command(TARGET arrow-runner POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy "${AR_WEB_PAGE}/arrow-runner.html" "$<TARGET_FILE_DIR:arrow-runner>/")
