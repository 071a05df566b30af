lx_service_module(
  SOURCES
    base64url.cpp
    bounded_json.cpp
    digest.cpp
    ids.cpp
    log.cpp
    money.cpp
    picture_codecs.cpp
    text.cpp
    utc_time.cpp)

# Pictures (avatars, account pictures) are read and written with Debian's libpng and
# libjpeg-turbo (their headers are in the system's include directory).
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_link_libraries(lx_service_core PUBLIC ${PNG_LIBRARIES} ${JPEG_LIBRARIES})
