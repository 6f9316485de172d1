# What `cmake --install` lays out under the prefix, and the Debian package CPack makes of it.
#
# The folders are fixed rather than taken from GNUInstallDirs: the installed program finds
# its workouts at ../share/torvel/workouts from its own folder, so bin and share must stay
# siblings.
set(TORVEL_PACKAGE_MAINTAINER "Torvel developers <dev@torvel.app>" CACHE STRING
    "Maintainer line of the Debian package")

install(TARGETS torvel RUNTIME DESTINATION bin)
install(DIRECTORY "${CMAKE_SOURCE_DIR}/workouts/" DESTINATION share/torvel/workouts
        FILES_MATCHING PATTERN "*.zwo")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/routes/" DESTINATION share/torvel/routes
        FILES_MATCHING PATTERN "*.gpx")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/torvel.desktop" DESTINATION share/applications)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/torvel.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/icons/torvel.svg"
        DESTINATION share/icons/hicolor/scalable/apps)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/icons/torvel-256.png"
        DESTINATION share/icons/hicolor/256x256/apps RENAME torvel.png)
install(FILES "${CMAKE_SOURCE_DIR}/README.md" DESTINATION share/doc/torvel)
# The embedded Barlow fonts travel with their licence.
if(EXISTS "${TORVEL_FONT_DIR}/Barlow_500Medium.ttf" OR EXISTS "${TORVEL_FONT_DIR}/Barlow_900Black.ttf")
  if(EXISTS "${TORVEL_FONT_DIR}/LICENSE_FONT")
    install(FILES "${TORVEL_FONT_DIR}/LICENSE_FONT" DESTINATION share/doc/torvel
            RENAME Barlow-OFL.txt)
  else()
    message(WARNING "Barlow is embedded but ${TORVEL_FONT_DIR}/LICENSE_FONT is missing; "
                    "run scripts/setup.sh so that the package carries the font licence")
  endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvel)
set(CPACK_PACKAGE_VENDOR Torvel)
set(CPACK_PACKAGE_CONTACT "${TORVEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "local-first indoor cycling trainer")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TORVEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries we link come from dpkg-shlibdeps; these are what the program starts or reads
# at run time: xdg-open for links and folders, DejaVu Sans for the arrows Barlow lacks.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez, avahi-daemon")
# The summary above is the description's first line; this is the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Pair a smart trainer and a heart-rate strap over Bluetooth LE, then ride free,
follow a structured workout (the trainer holds each target in ERG mode) or ride
in a heart-rate zone, with live power, cadence, speed and heart rate. Rider
profiles and the ride history stay on this machine; a phone companion app can
follow and control the ride over the local network.")
include(CPack)
