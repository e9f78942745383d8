# CPack: a .deb on Linux (scripts/package), an NSIS installer on Windows (not tried on this
# project's machines), a .zip anywhere.
set(CPACK_PACKAGE_NAME veltrix-zvr100)
set(CPACK_PACKAGE_VENDOR "Veltrix-ZVR-100 maintainers")
set(CPACK_PACKAGE_CONTACT "Veltrix-ZVR-100 maintainers <maintainers@veltrix-zvr100.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://veltrix-zvr100.example.org/")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Debian's synopsis: under 80 characters, no article, no full stop. The description's lines stay
# within 80 columns: CPack copies them as they are written here.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "commissioning program for the ZVR-100 voltage regulator")
set(CPACK_PACKAGE_DESCRIPTION
"Veltrix-ZVR-100 reads and edits the settings of a ZVR-100 digital voltage
regulator over RS-232, meters the running unit, applies set-point steps,
designs PID gains, keeps settings files and reports, and uploads embedded
software through the maker's loader (installed apart from this package).
.
It comes with a command-line program for scripts (zvr100-cli) and a
simulated unit for training and tests (zvr100-sim).")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Veltrix-ZVR-100)
set(CPACK_PACKAGE_EXECUTABLES zvr100 Veltrix-ZVR-100)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR NSIS ZIP)
else()
    set(CPACK_GENERATOR DEB)
endif()

# Debian: veltrix-zvr100_<version>_<arch>.deb, its library dependencies found from the programs
# by dpkg-shlibdeps.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${CPACK_PACKAGE_HOMEPAGE_URL})

# Windows installer: Start menu entry, icon, uninstaller in Apps & features.
set(CPACK_NSIS_DISPLAY_NAME Veltrix-ZVR-100)
set(CPACK_NSIS_PACKAGE_NAME Veltrix-ZVR-100)
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/data/icons/veltrix-zvr100.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/data/icons/veltrix-zvr100.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\\\zvr100.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)

include(CPack)
