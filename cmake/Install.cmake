# Where `cmake --install` and the packages put the programs and their files.
#
# Linux and other Unix: the window program and the firmware loader share a program folder of
# their own (the program starts the loader from its own folder, and a real loader replaces the
# stand-in there), with a link to the program on the PATH; the command line and the simulated unit
# go straight into bin. Windows: everything in bin, the way windeployqt expects it.
include(GNUInstallDirs)

if(WIN32)
    set(ZVR_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
else()
    set(ZVR_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/veltrix-zvr100)
endif()

install(TARGETS zvr100 EmbeddedProgramLoader RUNTIME DESTINATION ${ZVR_PROGRAM_DIR})
install(TARGETS zvr100-cli zvr100-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(NOT WIN32)
    # A relative link, so that a package unpacked anywhere (dpkg -x) still finds the program.
    file(RELATIVE_PATH zvr_link_target /${CMAKE_INSTALL_BINDIR} /${ZVR_PROGRAM_DIR}/zvr100)
    set(zvr_link ${CMAKE_BINARY_DIR}/install-links/zvr100)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-links)
    file(CREATE_LINK ${zvr_link_target} ${zvr_link} SYMBOLIC)
    install(FILES ${zvr_link} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(UNIX AND NOT APPLE)
    set(zvr_data ${CMAKE_SOURCE_DIR}/data)
    install(FILES ${zvr_data}/veltrix-zvr100.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # Software centres list the program from its AppStream metainfo.
    install(FILES ${zvr_data}/org.example.veltrix_zvr100.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${zvr_data}/icons/veltrix-zvr100.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 16 22 24 32 48 64 128 256)
        install(FILES ${zvr_data}/icons/hicolor/${size}x${size}/veltrix-zvr100.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    # The user's manual with the pictures it shows, side by side as in the program (README is
    # the developers').
    install(FILES ${ZVR_MANUAL_FILE} ${ZVR_MANUAL_PICTURES}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veltrix-zvr100)

    # Debian's place for the licence (machine-readable) and the changelog (compressed the way
    # dpkg expects: gzip -9n, no name or time stamp, so the package builds the same each time).
    set(zvr_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/veltrix-zvr100)
    install(FILES ${zvr_data}/debian/copyright DESTINATION ${zvr_doc_dir})
    find_program(ZVR_GZIP gzip)
    if(ZVR_GZIP)
        set(zvr_changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
        add_custom_command(OUTPUT ${zvr_changelog}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
            COMMAND ${ZVR_GZIP} -9nc ${zvr_data}/debian/changelog > ${zvr_changelog}
            DEPENDS ${zvr_data}/debian/changelog
            COMMENT "Compressing the changelog")
        add_custom_target(zvr_changelog ALL DEPENDS ${zvr_changelog})
        install(FILES ${zvr_changelog} DESTINATION ${zvr_doc_dir})
    endif()

    # The man pages are written by hand (docs/man); tests/docs checks them against each
    # program's --help. Compressed the way Debian wants them.
    if(ZVR_GZIP)
        set(zvr_man_dir ${CMAKE_BINARY_DIR}/man)
        set(zvr_man_pages)
        foreach(program zvr100 zvr100-cli zvr100-sim)
            set(source ${CMAKE_SOURCE_DIR}/docs/man/${program}.1)
            set(page ${zvr_man_dir}/${program}.1.gz)
            add_custom_command(OUTPUT ${page}
                COMMAND ${CMAKE_COMMAND} -E make_directory ${zvr_man_dir}
                COMMAND ${ZVR_GZIP} -9nc ${source} > ${page}
                DEPENDS ${source}
                COMMENT "Compressing the man page of ${program}")
            list(APPEND zvr_man_pages ${page})
        endforeach()
        add_custom_target(zvr_man_pages ALL DEPENDS ${zvr_man_pages})
        install(FILES ${zvr_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
endif()

if(WIN32)
    # Qt's own deployment (windeployqt underneath) puts the Qt libraries and plugins beside the
    # programs. Not tried on this project's machines.
    qt_generate_deploy_app_script(TARGET zvr100 FILENAME_VARIABLE zvr_deploy_script
        NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT ${zvr_deploy_script})
endif()

# What scripts/run needs (the programs and the loader) and what the package holds, built by name
# so that neither waits for the test programs; scripts/test builds everything. `cmake --install`
# and CPack install what is built and build nothing themselves.
add_custom_target(zvr_programs DEPENDS zvr100 zvr100-cli zvr100-sim EmbeddedProgramLoader)
add_custom_target(zvr_package_files DEPENDS zvr_programs)
foreach(target zvr_man_pages zvr_changelog)
    if(TARGET ${target})
        add_dependencies(zvr_package_files ${target})
    endif()
endforeach()
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
