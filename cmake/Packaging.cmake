# Installation, manual pages and the Debian package.
#
# Included at the end of the top-level CMakeLists.txt, after every program
# target is defined, so that the programs that exist in this build are the
# ones installed and packaged.

include(GNUInstallDirs)

# Directories made by the install step (and so in the package) are 0755
# whatever the umask of the user who builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)

# The programs of this build, each with its manual page docs/man/NAME.1.in.
set(ellipsoid_programs ellipsoid-gen)
foreach(program IN ITEMS ellipsoid-check ellipsoid-merge ellipsoid-set)
  if(TARGET ${program})
    list(APPEND ellipsoid_programs ${program})
  endif()
endforeach()

install(TARGETS ${ellipsoid_programs}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages. The sources (NAME.1.in) carry @PROJECT_VERSION@ in their
# title line so that the version is written in one place only (project()
# above). They are configured into man/ of the build tree: those pages are
# the ones read with man -l, checked, installed and packaged, compressed
# with gzip -9n (no name, no time stamp: the same bytes on every build), as
# Debian installs them.
option(ELLIPSOID_COMPRESS_MAN_PAGES "Install the manual pages gzip-compressed" ON)
find_program(ELLIPSOID_GZIP gzip)
if(ELLIPSOID_COMPRESS_MAN_PAGES AND NOT ELLIPSOID_GZIP)
  message(STATUS "gzip not found: the manual pages are installed uncompressed")
endif()

set(ellipsoid_man_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
set(ellipsoid_man_outputs)
set(ellipsoid_man_pages)
foreach(program IN LISTS ellipsoid_programs)
  set(page_source ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${program}.1.in)
  set(page ${ellipsoid_man_dir}/${program}.1)
  configure_file(${page_source} ${page} @ONLY)
  list(APPEND ellipsoid_man_pages ${page})
  if(ELLIPSOID_COMPRESS_MAN_PAGES AND ELLIPSOID_GZIP)
    set(compressed ${ellipsoid_man_dir}/gz/${program}.1.gz)
    add_custom_command(
      OUTPUT ${compressed}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ellipsoid_man_dir}/gz
      COMMAND ${CMAKE_COMMAND} -E copy ${page} ${ellipsoid_man_dir}/gz/${program}.1
      COMMAND ${ELLIPSOID_GZIP} -9nf ${ellipsoid_man_dir}/gz/${program}.1
      DEPENDS ${page}
      COMMENT "Compressing the manual page ${program}(1)"
      VERBATIM)
    list(APPEND ellipsoid_man_outputs ${compressed})
  else()
    list(APPEND ellipsoid_man_outputs ${page})
  endif()
endforeach()
add_custom_target(man-pages ALL DEPENDS ${ellipsoid_man_outputs})
install(FILES ${ellipsoid_man_outputs}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Tests of the installed tree and of the manual pages.
if(ELLIPSOID_BUILD_TESTS)
  enable_testing()
  find_program(ELLIPSOID_GROFF groff)
  find_program(ELLIPSOID_MAN man)
  # Lists go to the scripts with commas: a semicolon would split the argument.
  string(REPLACE ";" "," program_list "${ellipsoid_programs}")
  if(ELLIPSOID_COMPRESS_MAN_PAGES AND ELLIPSOID_GZIP)
    set(man_suffix .1.gz)
  else()
    set(man_suffix .1)
  endif()
  add_test(NAME install_tree
           COMMAND ${CMAKE_COMMAND}
                   -D BUILD_DIR=${CMAKE_BINARY_DIR}
                   -D WORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-test
                   -D CONFIG=$<CONFIG>
                   -D BINDIR=${CMAKE_INSTALL_BINDIR}
                   -D MANDIR=${CMAKE_INSTALL_MANDIR}
                   -D PROGRAMS=${program_list}
                   -D GEN=$<TARGET_FILE:ellipsoid-gen>
                   -D MAN_SUFFIX=${man_suffix}
                   -D MAN_BUILD_DIR=${ellipsoid_man_dir}
                   -D GZIP=${ELLIPSOID_GZIP}
                   -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/InstallCheck.cmake)
  # It installs into a folder of its own; keep it apart from other tests
  # that may build or install at the same time.
  set_tests_properties(install_tree PROPERTIES RUN_SERIAL TRUE)
  if(ELLIPSOID_GROFF)
    foreach(program IN LISTS ellipsoid_programs)
      add_test(NAME man_page_${program}
               COMMAND ${CMAKE_COMMAND}
                       -D PROGRAM=${program}
                       -D EXE=$<TARGET_FILE:${program}>
                       -D PAGE=${ellipsoid_man_dir}/${program}.1
                       -D PACKAGE=${PROJECT_NAME}
                       -D VERSION=${PROJECT_VERSION}
                       -D GROFF=${ELLIPSOID_GROFF}
                       -D MAN=${ELLIPSOID_MAN}
                       -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/ManPageCheck.cmake)
    endforeach()
    # The pages promise "ellipsoid-check --version", "ellipsoid-merge --version"
    # and "ellipsoid-set --version".
    foreach(program IN ITEMS ellipsoid-check ellipsoid-merge ellipsoid-set)
      if(TARGET ${program})
        add_test(NAME version_option_${program}
                 COMMAND ${CMAKE_COMMAND}
                         -D PROGRAM=${program}
                         -D EXE=$<TARGET_FILE:${program}>
                         -D VERSION=${PROJECT_VERSION}
                         -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/VersionCheck.cmake)
      endif()
    endforeach()
  else()
    message(STATUS "groff not found: the manual page tests are not built "
                   "(Debian package groff-base)")
  endif()
endif()

# The Debian package: cpack -G DEB in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ellipsoid-gen)
set(CPACK_PACKAGE_VENDOR "ellipsoid-gen maintainers")
set(CPACK_PACKAGE_CONTACT
    "ellipsoid-gen maintainers <maintainers@ellipsoid-gen.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description, wrapped for dpkg; CPack indents its lines.
set(CPACK_PACKAGE_DESCRIPTION
"ellipsoid-gen writes the scene description of a soft-body ellipsoid for
a simulator: masses on a lattice of rings, the springs between them, and
a camera block with the triangles of its closed surface. Every item is
named from a prefix, and the body is placed, scaled and turned by
constants that the user edits in the generated document.")
if(TARGET ellipsoid-check)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
.
ellipsoid-check reads such a document, generated or edited, reports
every problem it finds with its line, prints a summary of the body and
can export it as a Wavefront OBJ mesh and an SVG picture.")
endif()
if(TARGET ellipsoid-merge)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
.
ellipsoid-merge makes one scene of the documents of several bodies,
keeping each document's text as written.")
endif()
if(TARGET ellipsoid-set)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
.
ellipsoid-set changes values of a document from the command line, fits
a body's radius and time step to simulate, and renames a body so that a
second copy can be merged, keeping every other byte as written.")
endif()
# The version comes from project() alone.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build/" "/out/")
include(CPack)
