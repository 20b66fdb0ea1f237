# Fails when a source file under GAME_DIR includes anything but
#   "platform/..."          the headers the engine offers the game,
#   "..."                   one of the game's own files (beside the including file or from GAME_DIR),
#   <...>                   a standard C++ header.
# Include paths alone cannot keep library headers out (nlohmann/json.hpp, sqlite3.h, curl/curl.h
# and spdlog sit in /usr/include, which every compile sees), hence this look at the sources.
#
#   cmake -DGAME_DIR=<folder> [-DSHOW_ROOT=<folder>] [-DWHAT=<words>] -P CheckGameIncludes.cmake
#
# The game's tooling (tools/) is kept the same way: its files include only "platform/...", their
# own headers and the standard library (WHAT names the code in the messages, "game code" by
# default). Each offending line is printed as "<file>:<line>: error: ..." (relative to
# SHOW_ROOT, default the parent of GAME_DIR), then the script fails.
cmake_minimum_required(VERSION 3.25)

if(NOT GAME_DIR OR NOT IS_DIRECTORY "${GAME_DIR}")
  message(FATAL_ERROR "CheckGameIncludes: GAME_DIR '${GAME_DIR}' is not a folder")
endif()
get_filename_component(GAME_DIR "${GAME_DIR}" ABSOLUTE)
if(NOT WHAT)
  set(WHAT "game code")
endif()
if(NOT SHOW_ROOT)
  get_filename_component(SHOW_ROOT "${GAME_DIR}" DIRECTORY)
endif()

# C++20 and C++23 standard library headers, the C ones in their <cname> spelling.
set(STANDARD_HEADERS
  algorithm any array atomic barrier bit bitset charconv chrono codecvt compare complex concepts
  condition_variable coroutine deque exception execution expected filesystem flat_map flat_set
  format forward_list fstream functional future generator initializer_list iomanip ios iosfwd
  iostream istream iterator latch limits list locale map mdspan memory memory_resource mutex new
  numbers numeric optional ostream print queue random ranges ratio regex scoped_allocator
  semaphore set shared_mutex source_location span spanstream sstream stack stacktrace stdexcept
  stdfloat stop_token streambuf string string_view strstream syncstream system_error thread
  tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant
  vector version
  cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
  cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype)

file(GLOB_RECURSE sources LIST_DIRECTORIES false
  "${GAME_DIR}/*.h" "${GAME_DIR}/*.hpp" "${GAME_DIR}/*.hh" "${GAME_DIR}/*.inl"
  "${GAME_DIR}/*.cpp" "${GAME_DIR}/*.cc" "${GAME_DIR}/*.cxx")
list(SORT sources)

set(failures 0)
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  # One list element per line; characters that mean something to CMake lists are neutralised
  # first (the include lines themselves never need them).
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  file(RELATIVE_PATH shown "${SHOW_ROOT}" "${source}")
  get_filename_component(here "${source}" DIRECTORY)

  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include")
      continue()
    endif()
    set(problem "")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(name "${CMAKE_MATCH_1}")
      if(name MATCHES "^platform/[^.][^/]*$")
        # a platform header: the compiler says whether it exists
      else()
        # One of the game's own files: found beside the includer or from the game's root, and
        # inside the game folder.
        set(found "")
        foreach(base IN ITEMS "${here}" "${GAME_DIR}")
          get_filename_component(candidate "${base}/${name}" ABSOLUTE)
          string(FIND "${candidate}/" "${GAME_DIR}/" at)
          if(at EQUAL 0 AND EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
            set(found "${candidate}")
            break()
          endif()
        endforeach()
        if(NOT found)
          set(problem "\"${name}\" is neither a platform/ header nor a file of its own")
        endif()
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      set(name "${CMAKE_MATCH_1}")
      if(NOT name IN_LIST STANDARD_HEADERS)
        set(problem "<${name}> is not a standard C++ header")
      endif()
    else()
      string(STRIP "${line}" stripped)
      set(problem "cannot tell what '${stripped}' includes")
    endif()
    if(problem)
      message(NOTICE "${shown}:${number}: error: ${problem}; ${WHAT} includes only "
                     "\"platform/...\", its own headers and the standard library")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} include(s) under ${GAME_DIR} cross the boundary of ${WHAT}")
endif()
