# Run after each link of a test program (cmake -P): gives every CTest test that
# runs it a folder of its own under RUNS, holding the program (a hard link, a
# copy where the file system has none) and the shared, read-only Templates
# folder. The program's own folder is the host's executable folder, so the
# System and Library folders a test makes beside it, and what it copies there,
# are then that test's alone while CTest runs tests side by side.
#   PROGRAM  the linked program      RUNS  the folder of run folders
#   TESTS    the tests that run it   TEMPLATES  the Templates folder to share
foreach(test IN LISTS TESTS)
  set(folder ${RUNS}/${test})
  file(MAKE_DIRECTORY ${folder})
  get_filename_component(name ${PROGRAM} NAME)
  file(CREATE_LINK ${PROGRAM} ${folder}/${name} COPY_ON_ERROR)
  if(NOT EXISTS ${folder}/Templates)
    file(CREATE_LINK ${TEMPLATES} ${folder}/Templates SYMBOLIC)
  endif()
endforeach()
