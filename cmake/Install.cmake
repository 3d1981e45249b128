# What `cmake --install` puts in place.

install(TARGETS vexaodbcw vexaodbc vexaodbcr)
install(FILES src/binding/cpp_binding.h src/odbc/vexaodbc.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vexa)

# The samples name the libraries by their full paths, so they are filled in at install time, when --prefix is
# known. They are written straight to their place: an install as root leaves nothing of its own in the build.
string(CONFIGURE [[
    get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}/" ABSOLUTE)
    get_filename_component(library_dir "@CMAKE_INSTALL_LIBDIR@" ABSOLUTE BASE_DIR "${prefix}")
    get_filename_component(sample_dir "@CMAKE_INSTALL_DATADIR@/vexa" ABSOLUTE BASE_DIR "${prefix}")
    foreach(sample odbc.ini odbcinst.ini)
        message(STATUS "Installing: $ENV{DESTDIR}${sample_dir}/${sample}")
        configure_file("@CMAKE_CURRENT_LIST_DIR@/${sample}.in" "$ENV{DESTDIR}${sample_dir}/${sample}"
            NO_SOURCE_PERMISSIONS)
        list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${sample_dir}/${sample}")
    endforeach()
]] install_samples @ONLY)
install(CODE "${install_samples}")
