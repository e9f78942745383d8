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
    install(FILES ${zvr_data}/icons/veltrix-zvr100.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    foreach(size 16 22 24 32 48 64 128 256)
        install(FILES ${zvr_data}/icons/hicolor/${size}x${size}/veltrix-zvr100.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
    endforeach()
    install(FILES ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veltrix-zvr100)

    # Man pages made from the programs' own --help and --version, so they never drift apart.
    # Not in the sanitizer and fuzz builds, whose programs are not for installing.
    find_program(ZVR_HELP2MAN help2man)
    find_program(ZVR_GZIP gzip)
    if(ZVR_SANITIZE OR ZVR_FUZZ)
        # nothing to document
    elseif(NOT ZVR_HELP2MAN OR NOT ZVR_GZIP)
        message(STATUS "help2man or gzip not found: no man pages (scripts/bootstrap installs "
                       "help2man)")
    else()
        set(zvr_man_dir ${CMAKE_BINARY_DIR}/man)
        set(zvr_man_pages)
        foreach(program zvr100 zvr100-cli zvr100-sim)
            if(program STREQUAL "zvr100")
                set(summary "configure, monitor and commission the ZVR-100 voltage regulator")
            elseif(program STREQUAL "zvr100-cli")
                set(summary "the ZVR-100 commissioning program on the command line")
            else()
                set(summary "a simulated ZVR-100 voltage regulator on a pseudo-terminal")
            endif()
            set(page ${zvr_man_dir}/${program}.1)
            add_custom_command(OUTPUT ${page}.gz
                COMMAND ${CMAKE_COMMAND} -E make_directory ${zvr_man_dir}
                COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                    ${ZVR_HELP2MAN} --no-info --section=1 --name=${summary}
                    --source=Veltrix-ZVR-100 --output=${page} $<TARGET_FILE:${program}>
                COMMAND ${ZVR_GZIP} -9nf ${page}
                DEPENDS ${program}
                COMMENT "Man page for ${program}"
                VERBATIM)
            list(APPEND zvr_man_pages ${page}.gz)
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
