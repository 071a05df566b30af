lx_service_module(
  SOURCES
    base64url.cpp
    bounded_json.cpp
    digest.cpp
    ids.cpp
    log.cpp
    money.cpp
    picture_codecs.cpp
    qr_picture.cpp
    text.cpp
    utc_time.cpp)

# Pictures (avatars, account pictures) are read and written with Debian's libpng and
# libjpeg-turbo (their headers are in the system's include directory).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(lx_service_core PUBLIC ${PNG_LIBRARIES} ${JPEG_LIBRARIES})

# QR codes of platform authorizations are encoded with Debian's libqrencode.
pkg_check_modules(LX_QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
target_link_libraries(lx_service_core PUBLIC PkgConfig::LX_QRENCODE)
