# qx_add_program(<name> <sources...>)
#
# Builds one program of the suite from its own folder (MainWindow, .ui form, .qrc
# images) and the shared shell. The program's code is an OBJECT library,
# <name>_obj, so that its tests link exactly the objects the executable has,
# including the compiled-in images. The form's header (ui_mainwindow.h) is made
# by uic into the program's binary folder, which the library shares with its
# users, so that the tests can include mainwindow.h.
function(qx_add_program name)
  set(obj ${name}_obj)
  set(forms ${ARGN})
  list(FILTER forms INCLUDE REGEX "\\.ui$")
  qt5_wrap_ui(form_headers ${forms})
  add_library(${obj} OBJECT ${ARGN} ${form_headers})
  target_link_libraries(${obj} PUBLIC qxshell)
  target_include_directories(${obj} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  add_executable(${name} WIN32 ${CMAKE_SOURCE_DIR}/shell/main.cpp)
  target_link_libraries(${name} PRIVATE ${obj})
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()
