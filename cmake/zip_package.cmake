# The Windows download: cpack -G ZIP in the build folder writes
# verantis-<version>-win64.zip, one folder holding the stripped program,
# LICENSE and README.md.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME verantis)
set(CPACK_PACKAGE_VENDOR "verantis contributors")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_STRIP_FILES ON)
include(CPack)
