// Holds the precompiled headers the project's targets reuse (cmake/QmBuildOptions.cmake).
