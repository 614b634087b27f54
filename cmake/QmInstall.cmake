# Installation and the Debian package.
# `cmake --install build --prefix P` puts the program and the importer in P/bin, the shipped files
# in P/share/quillmarsh (where the program looks for them relative to itself), the menu entry in
# P/share/applications, the manual pages (compressed) in P/share/man/man1, the copyright file and
# the changelog in P/share/doc/quillmarsh, the software centres' entry in P/share/metainfo and the
# icon in the hicolor theme. `cpack -G DEB` in the build folder makes
# quillmarsh_<version>_<arch>.deb for /usr, its dependencies found by dpkg-shlibdeps;
# scripts/check-package.sh has lintian check it.
include(GNUInstallDirs)

# Directories get 0755 whatever the umask of whoever builds the package.
set(QM_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${QM_DIRECTORY_PERMISSIONS})

install(TARGETS quillmarsh quillmarsh-import quillmarsh-lookup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cpack's) also drops what strip keeps by default but nothing reads at run
# time: the compiler and linker versions in .comment and the old-style .note section, as Debian's
# dh_strip does.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(qm_program quillmarsh quillmarsh-import quillmarsh-lookup)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${qm_program}\"
                RESULT_VARIABLE qm_status)
            if(NOT qm_status EQUAL 0)
                message(FATAL_ERROR \"strip failed on \${qm_program}\")
            endif()
        endforeach()
    endif()
")
install(FILES ${QM_DIST_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmarsh)
install(FILES ${CMAKE_SOURCE_DIR}/dist/applications/quillmarsh.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# Manual pages and the changelog go out compressed as Debian wants them: gzip -9, and -n so that
# the same text always makes the same bytes (no name or time stamp in the header). The changelog
# is CHANGELOG.md in Debian's format; a native package (no Debian revision in its version) names
# it changelog.gz.
find_program(QM_GZIP gzip REQUIRED)
set(QM_MAINTAINER "Quillmarsh developers <developers@quillmarsh.org>")
set(QM_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
set(QM_DOC_OUTPUTS)
foreach(page quillmarsh quillmarsh-import quillmarsh-lookup)
    set(source ${CMAKE_SOURCE_DIR}/dist/man/${page}.1)
    set(gz ${QM_DOC_BUILD_DIR}/man1/${page}.1.gz)
    add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QM_DOC_BUILD_DIR}/man1
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${QM_DOC_BUILD_DIR}/man1/${page}.1
        COMMAND ${QM_GZIP} -9nf ${QM_DOC_BUILD_DIR}/man1/${page}.1
        DEPENDS ${source}
        COMMENT "Compressing the manual page ${page}.1"
        VERBATIM)
    list(APPEND QM_DOC_OUTPUTS ${gz})
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(QM_CHANGELOG ${QM_DOC_BUILD_DIR}/changelog)
add_custom_command(OUTPUT ${QM_CHANGELOG}.gz
    COMMAND ${CMAKE_COMMAND} -DQM_IN=${CMAKE_SOURCE_DIR}/CHANGELOG.md -DQM_OUT=${QM_CHANGELOG}
            -DQM_PACKAGE=quillmarsh "-DQM_MAINTAINER=${QM_MAINTAINER}"
            -P ${CMAKE_SOURCE_DIR}/cmake/QmDebianChangelog.cmake
    COMMAND ${QM_GZIP} -9nf ${QM_CHANGELOG}
    DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/QmDebianChangelog.cmake
    COMMENT "Writing the Debian changelog from CHANGELOG.md"
    VERBATIM)
list(APPEND QM_DOC_OUTPUTS ${QM_CHANGELOG}.gz)
add_custom_target(qm_package_docs ALL DEPENDS ${QM_DOC_OUTPUTS})
set(QM_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/quillmarsh)
install(FILES ${QM_CHANGELOG}.gz ${CMAKE_SOURCE_DIR}/dist/debian/copyright DESTINATION ${QM_PACKAGE_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/dist/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quillmarsh)
# The daily update as systemd user units, off until the user enables the timer. The service names
# the importer by its installed path, known only at install time (cpack installs under /usr).
install(FILES ${CMAKE_SOURCE_DIR}/dist/systemd/quillmarsh-update.timer DESTINATION lib/systemd/user)
install(CODE "
    file(READ \"${CMAKE_SOURCE_DIR}/dist/systemd/quillmarsh-update.service.in\" qm_unit)
    string(REPLACE \"@QM_BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" qm_unit \"\${qm_unit}\")
    set(qm_unit_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/user/quillmarsh-update.service\")
    message(STATUS \"Installing: \${qm_unit_file}\")
    file(WRITE \"\${qm_unit_file}\" \"\${qm_unit}\")
    file(CHMOD \"\${qm_unit_file}\" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${qm_unit_file}\")
")
# The servers' configuration in the system's configuration folder, as a conffile (a local change
# survives upgrades): /etc for a program under /usr, the prefix's etc/ under any other prefix —
# where the program looks for it. The copy in share/quillmarsh stays as the shipped default.
install(CODE "
    get_filename_component(qm_prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)
    if(qm_prefix MATCHES \"/usr$\")
        get_filename_component(qm_etc \"\${qm_prefix}/../etc\" ABSOLUTE)
    else()
        set(qm_etc \"\${qm_prefix}/etc\")
    endif()
    file(INSTALL \"${CMAKE_SOURCE_DIR}/dist/services.ini\" DESTINATION \"\${qm_etc}/quillmarsh\"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         DIRECTORY_PERMISSIONS ${QM_DIRECTORY_PERMISSIONS})
")
file(WRITE ${CMAKE_BINARY_DIR}/debian/conffiles "/etc/quillmarsh/services.ini\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
# The software centres' entry; its release is this version.
configure_file(${CMAKE_SOURCE_DIR}/dist/metainfo/org.quillmarsh.quillmarsh.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/metainfo/org.quillmarsh.quillmarsh.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/metainfo/org.quillmarsh.quillmarsh.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(QM_ICON_SVG ${CMAKE_SOURCE_DIR}/dist/icons/quillmarsh.svg)
set(QM_ICON_THEME ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${QM_ICON_SVG} DESTINATION ${QM_ICON_THEME}/scalable/apps)

# The bitmap sizes are drawn from the SVG at build time, so a new drawing needs no other step.
find_program(QM_RSVG_CONVERT rsvg-convert)
if(QM_RSVG_CONVERT)
    set(QM_ICON_PNGS)
    foreach(size 16 22 24 32 48 64 128 256)
        set(png ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps/quillmarsh.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps
            COMMAND ${QM_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${QM_ICON_SVG}
            DEPENDS ${QM_ICON_SVG}
            COMMENT "Drawing the ${size}x${size} icon")
        list(APPEND QM_ICON_PNGS ${png})
        install(FILES ${png} DESTINATION ${QM_ICON_THEME}/${size}x${size}/apps)
    endforeach()
    add_custom_target(qm_icons ALL DEPENDS ${QM_ICON_PNGS})
else()
    message(WARNING "rsvg-convert (Debian package librsvg2-bin) not found: only the scalable icon is installed")
endif()

set(CPACK_PACKAGE_NAME quillmarsh)
set(CPACK_PACKAGE_VENDOR "Quillmarsh")
set(CPACK_PACKAGE_CONTACT "${QM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Offline look-up of amateur and GMRS call signs")
# The control file wants the long description in lines of under 80 columns; CPack indents them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Keeps a local copy of the public US amateur and GMRS licence files and of"
    "the Canadian amateur call sign list, and looks up call signs with their"
    "grid square, bearing, distance and sun times, without a network connection."
    "Searches by zip code, name, city, county, district and date, exports to CSV"
    "and converts files of call signs. Loggers and scripts on the same computer"
    "can look calls up on the command line or over a local port, and a systemd"
    "user timer can keep the data current.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${QM_DIRECTORY_PERMISSIONS})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# HTTPS downloads need the certificate store; nothing links against it, so dpkg-shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")
include(CPack)
