# Build options shared by every target of the project.
#   QM_WERROR    warnings are errors (CI turns it on; a packager's newer compiler need not fail)
#   QM_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer in everything built, tests included
#   QM_FUZZ      libFuzzer build (clang): the libraries carry coverage and the sanitizers, the fuzz/
#                targets link libFuzzer; without it the fuzz targets replay their corpora as tests
option(QM_WERROR "Treat compiler warnings as errors" OFF)
option(QM_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QM_FUZZ "Build the fuzz targets with libFuzzer (clang only)" OFF)

set(QM_WARNING_FLAGS -Wall -Wextra)
if(QM_WERROR)
    list(APPEND QM_WARNING_FLAGS -Werror)
endif()

set(QM_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
if(QM_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "QM_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++)")
    endif()
    add_compile_options(${QM_SANITIZER_FLAGS} -fsanitize=fuzzer-no-link)
    add_link_options(-fsanitize=address,undefined)
elseif(QM_SANITIZE)
    add_compile_options(${QM_SANITIZER_FLAGS})
    add_link_options(-fsanitize=address,undefined)
endif()

# Hardening, as Debian builds its own packages (dpkg-buildflags): a stack protector on functions
# with local arrays or whose locals' addresses are taken, and the relocations resolved at start-up
# and then made read-only, so that the table of library addresses cannot be overwritten. The
# optimised build types get it, so the tests of a Release build run against what ships.
# _FORTIFY_SOURCE swaps glibc's string and memory calls for bounds-checked ones where the compiler
# knows the buffer's size, which it only works out when optimising (glibc warns at -O0, and the
# code compiled at -O0 takes it out again, see QM_UNOPTIMISED_FLAGS). The sanitizer and fuzz
# builds leave it out: the sanitizers intercept the plain calls, not the checked ones, and would
# miss or misreport what they are there to find. A packager whose own flags already choose a
# _FORTIFY_SOURCE level keeps it.
option(QM_HARDENING "Stack protector, read-only relocations and _FORTIFY_SOURCE in optimised builds" ON)
set(QM_UNOPTIMISED_FLAGS -O0)
string(TOUPPER "${CMAKE_BUILD_TYPE}" qm_build_type)
set(qm_build_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${qm_build_type}}")
# The optimisation level in force is the last -O the flags give (gcc and clang read it so).
string(REGEX MATCHALL "(^| )-O[^ ]*" qm_levels "${qm_build_flags}")
list(POP_BACK qm_levels qm_level)
string(STRIP "${qm_level}" qm_level)
if(QM_HARDENING AND qm_build_type MATCHES "^(RELEASE|RELWITHDEBINFO|MINSIZEREL)$")
    add_compile_options(-fstack-protector-strong)
    add_link_options(LINKER:-z,relro,-z,now)
    if(NOT QM_SANITIZE AND NOT QM_FUZZ AND qm_level AND NOT qm_level STREQUAL "-O0"
            AND NOT qm_build_flags MATCHES "_FORTIFY_SOURCE")
        # -U first: a compiler that defines it by default would otherwise warn of a redefinition.
        # SHELL: keeps each group whole: CMake drops an option a target already has, and the -U
        # the unoptimised code adds after the -D must not be dropped as a repeat of this one.
        add_compile_options("SHELL:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2")
        list(APPEND QM_UNOPTIMISED_FLAGS "SHELL:-U_FORTIFY_SOURCE")
    endif()
endif()

# What the sanitizers are told at run time: stop at the first undefined behaviour with a stack;
# leaks count, except the system-library ones cmake/lsan.supp lists with the reason for each.
set(QM_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")

# Adds the warning flags to every target compiled in <dir> and below (called once at the end of
# the top-level list, so a new folder needs nothing of its own).
function(qm_apply_warnings dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            target_compile_options(${target} PRIVATE ${QM_WARNING_FLAGS})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        qm_apply_warnings(${sub})
    endforeach()
endfunction()

# QM_PCH: the Qt and standard headers almost every unit reads are compiled twice per build, once
# for the widget-free targets and once for those that reach Qt Widgets, and every target reuses
# the matching one (scripts/test-all.sh turns it on: a cold build reads them ~150 times without).
# gcc only: a target whose flags make the header unusable silently reads the headers itself.
option(QM_PCH "Reuse two precompiled sets of Qt and standard headers across targets (gcc)" OFF)

# True in <out> when <target> links Qt Widgets, directly or through a library of this project.
function(qm_reaches_widgets target out)
    set(${out} FALSE PARENT_SCOPE)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(libs ${target} ${property})
        if(NOT libs)
            continue()
        endif()
        foreach(lib IN LISTS libs)
            if(lib STREQUAL "Qt6::Widgets")
                set(${out} TRUE PARENT_SCOPE)
                return()
            endif()
            if(TARGET ${lib})
                get_target_property(imported ${lib} IMPORTED)
                if(NOT imported)
                    qm_reaches_widgets(${lib} reaches)
                    if(reaches)
                        set(${out} TRUE PARENT_SCOPE)
                        return()
                    endif()
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()

# QM_QUICK_TEST_BUILD: the tests' own code (and the fuzz targets' entry points, replayed as tests)
# is compiled without optimisation; the code under test keeps the build type's flags, so the tests
# still run against what ships. It roughly halves the tests' share of a cold build.
option(QM_QUICK_TEST_BUILD "Compile test and fuzz-replay code at -O0 (the libraries keep their flags)" OFF)
function(qm_mark_test_code target)
    if(QM_QUICK_TEST_BUILD)
        target_compile_options(${target} PRIVATE ${QM_UNOPTIMISED_FLAGS})
        set_property(TARGET ${target} PROPERTY QM_TEST_CODE TRUE)
    endif()
endfunction()

# The target holding the precompiled headers of <kind> (core or widgets), compiled like test code
# when <quick> is true: gcc uses a precompiled header only with the optimisation it was built with.
function(qm_pch_host kind quick out)
    set(host qm_pch_${kind})
    if(quick)
        set(host qm_pch_${kind}_quick)
    endif()
    if(NOT TARGET ${host})
        add_library(${host} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch/qm_pch.cpp)
        set_target_properties(${host} PROPERTIES AUTOMOC OFF)
        target_precompile_headers(${host} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch/qm_pch_${kind}.h)
        target_compile_options(${host} PRIVATE ${QM_WARNING_FLAGS})
        if(quick)
            target_compile_options(${host} PRIVATE ${QM_UNOPTIMISED_FLAGS})
        endif()
        if(kind STREQUAL "widgets")
            target_link_libraries(${host} PRIVATE Qt6::Widgets)
        else()
            target_link_libraries(${host} PRIVATE Qt6::Core)
        endif()
    endif()
    set(${out} ${host} PARENT_SCOPE)
endfunction()

# Gives every compiled target in <dir> and below the matching precompiled headers (called once at
# the end of the top-level list, like qm_apply_warnings).
function(qm_apply_precompiled_headers dir)
    if(NOT QM_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        return()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$"
                OR target MATCHES "^qm_pch_")
            continue()
        endif()
        # The generated unit that holds a target's moc output reads few headers: loading the large
        # precompiled set costs it more than it saves.
        get_target_property(binary_dir ${target} BINARY_DIR)
        set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp
            TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
        qm_reaches_widgets(${target} widgets)
        set(kind core)
        if(widgets)
            set(kind widgets)
        endif()
        get_target_property(quick ${target} QM_TEST_CODE)
        qm_pch_host(${kind} "${quick}" host)
        target_precompile_headers(${target} REUSE_FROM ${host})
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        qm_apply_precompiled_headers(${sub})
    endforeach()
endfunction()

# Some sixty executables are linked per build; lld links them several times faster than ld.bfd.
find_program(QM_LLD NAMES ld.lld)
if(QM_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    add_link_options(-fuse-ld=lld)
endif()
