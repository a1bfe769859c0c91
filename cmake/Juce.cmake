# JUCE, compiled once into a static library that every JUCE user links.
#
# JUCE's modules are header-plus-unity-source packages: linking a module target compiles it into
# the linking target. Compiling them into one library and handing its definitions and include
# folders on keeps the cost to one copy, and every user sees the same configuration.

find_package(JUCE 7.0.5 CONFIG REQUIRED)

add_library(tarsyn_juce STATIC)
target_link_libraries(tarsyn_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures juce::juce_graphics
    juce::juce_gui_basics juce::juce_gui_extra juce::juce_opengl
    juce::juce_audio_basics juce::juce_audio_formats juce::juce_audio_processors
  PUBLIC
    juce::juce_recommended_config_flags)
target_compile_definitions(tarsyn_juce
  PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    # A nested modal loop inside a host's event handling is a classic plug-in hang.
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_PLUGINHOST_VST3=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    # The system's codecs, not JUCE's bundled copies.
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    # Debug builds would print the framework's version on every program's error stream.
    JUCE_DISABLE_JUCE_VERSION_PRINTING=1
  INTERFACE
    $<TARGET_PROPERTY:tarsyn_juce,COMPILE_DEFINITIONS>)
target_include_directories(tarsyn_juce SYSTEM
  INTERFACE
    $<TARGET_PROPERTY:tarsyn_juce,INCLUDE_DIRECTORIES>)

find_package(PkgConfig REQUIRED)
pkg_check_modules(TARSYN_JUCE_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg libpng libjpeg)
target_link_libraries(tarsyn_juce PUBLIC PkgConfig::TARSYN_JUCE_CODECS)
target_include_directories(tarsyn_juce PRIVATE ${TARSYN_JUCE_CODECS_INCLUDE_DIRS})
# JUCE's own code is not ours to keep warning-free.
target_compile_options(tarsyn_juce PRIVATE -w)
# Its few huge translation units cost a quarter of a cold sanitizer build, much of it in debug
# information nobody reads there; our code keeps its own.
if(TARSYN_SANITIZE)
  target_compile_options(tarsyn_juce PRIVATE -g0)
endif()
