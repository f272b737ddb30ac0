# The engine, the game and the app's shared part, as both the desktop and the browser build make them;
# each build links its own libraries to them afterwards.

# The engine: the only code that includes SDL, Box2D, curl or emscripten headers.
file(GLOB_RECURSE PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp)
add_library(arrow_platform STATIC ${PLATFORM_SOURCES})
target_include_directories(arrow_platform PUBLIC src)
# Our software blender's row loops: -O2's cheapest vectoriser leaves them scalar. Its 8-pixel vectors stay
# inside the file, so the compilers' note that passing them changes with AVX (-Wpsabi) does not apply.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set_source_files_properties(src/platform/render/SoftBlender.cpp src/platform/render/SoftRaster.cpp
                              PROPERTIES COMPILE_OPTIONS "-O3;-Wno-psabi")
endif()

# The game, by subsystem.
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS
  src/frame/*.cpp src/runner/*.cpp src/results/*.cpp src/enemies/*.cpp src/battle/*.cpp src/stage/*.cpp
  src/tutorial/*.cpp)
add_library(arrow_game STATIC ${GAME_SOURCES})
target_link_libraries(arrow_game PUBLIC arrow_platform)

# Flags, settings, the headless driver and the report: shared by the executable and the tests.
file(GLOB APP_SOURCES CONFIGURE_DEPENDS src/app/*.cpp)
list(FILTER APP_SOURCES EXCLUDE REGEX ".*/main\\.cpp$")
add_library(arrow_app STATIC ${APP_SOURCES})
target_link_libraries(arrow_app PUBLIC arrow_game)
