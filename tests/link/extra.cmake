# The serial link rebuilt with AddressSanitizer, for faults that only show as a
# bad memory access (a component deleted while an exchange waits on it).
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -fsanitize=address)
set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=address)
check_cxx_source_compiles("int main() { return 0; }" KRX_HAVE_ASAN)
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_LINK_OPTIONS)
if(KRX_HAVE_ASAN)
  file(GLOB asan_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/link/*.cpp
       ${PROJECT_SOURCE_DIR}/src/platform/*.cpp)
  add_executable(link_rtu_asan ${CMAKE_CURRENT_LIST_DIR}/asan_rtu_deleted.cpp ${asan_sources})
  target_include_directories(link_rtu_asan PRIVATE ${PROJECT_SOURCE_DIR}/src
                             ${PROJECT_BINARY_DIR}/src/generated
                             ${CMAKE_CURRENT_LIST_DIR}/..)
  target_link_libraries(link_rtu_asan PRIVATE Qt6::Core Qt6::Network Qt6::Test)
  target_compile_options(link_rtu_asan PRIVATE -fsanitize=address -fno-omit-frame-pointer)
  target_link_options(link_rtu_asan PRIVATE -fsanitize=address)
  set_target_properties(link_rtu_asan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME link_rtu_asan COMMAND link_rtu_asan)
  set_tests_properties(link_rtu_asan PROPERTIES TIMEOUT 120 ENVIRONMENT
                       "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
endif()
