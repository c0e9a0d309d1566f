# Every dependency comes from Debian's packages (scripts/install-deps.sh).

find_path(FIREBIRD_INCLUDE_DIR firebird/Interface.h REQUIRED)
find_library(FIREBIRD_CLIENT_LIBRARY NAMES fbclient REQUIRED)
add_library(Firebird::Client INTERFACE IMPORTED)
target_include_directories(Firebird::Client INTERFACE "${FIREBIRD_INCLUDE_DIR}")
target_link_libraries(Firebird::Client INTERFACE "${FIREBIRD_CLIENT_LIBRARY}")

find_package(Poco REQUIRED COMPONENTS Foundation Net NetSSL Crypto Util XML Zip Encodings JSON)
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(GIF REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
