# The layering rule of the build: platform/win32/posix is the only POSIX
# code. Everything else (the system code, the rest of the platform layer,
# the tools) sees the Windows API and the framework only. Run as a script:
#
#   cmake -DCHECK=includes -DROOT=<repository> -P PosixLayering.cmake
#       fails when a source file outside platform/win32/posix includes a
#       header of platform/win32/posix, or an angled header that is neither
#       a C++ standard header nor one of the libraries listed below (so no
#       <unistd.h>, <sys/...>, <fcntl.h>, ...).
#   cmake -DCHECK=calls -DNM=<nm> -DOBJECTS=<objects> -P PosixLayering.cmake
#       fails when one of the compiled objects calls a POSIX function. This
#       catches what no include shows: <thread> alone declares close() and
#       unlink(). The functions the C++ runtime calls from its inline code
#       (pthread_*, syscall, sched_yield) are not listed.
#
# Tests and benchmarks are outside the rule: they drive the layer from the
# host's side (fault injection, second processes).
cmake_minimum_required(VERSION 3.25)

# The folders the rule covers, from the repository root.
set(kCheckedFolders app client config engine platform support tools)
set(kPosixFolder platform/win32/posix)

# Angled headers that are not C++ standard headers but may be included
# above the POSIX layer: the libraries the build links.
set(kLibraryHeaders
    curl/curl.h
    gtk/gtk.h
    isa-l/igzip_lib.h
    openssl/ssl.h
    tinyxml2.h
    zlib.h)

# POSIX functions (and data) that only platform/win32/posix may use; a name
# also stands for its 64-bit and fortified forms (open64, __open_2, ...).
set(kPosixCalls
    # files and folders
    open openat creat close read write pread pwrite lseek stat lstat fstat fstatat statx
    __xstat __lxstat __fxstat __fxstatat fcntl flock ftruncate truncate fsync fdatasync
    fchmod chmod fchown chown lchown futimens utimensat utime utimes unlink unlinkat rmdir
    mkdir mkdirat rename renameat renameat2 link linkat symlink symlinkat readlink readlinkat
    access faccessat chdir fchdir getcwd realpath mkstemp mkostemp mkdtemp mkfifo opendir
    fdopendir readdir readdir_r closedir dirfd fdopen fileno dup dup2 dup3 pipe pipe2 poll
    ppoll select pselect mmap munmap statvfs fstatvfs isatty
    # processes and users
    fork vfork execv execve execvp execvpe execl execle execlp fexecve posix_spawn
    posix_spawnp waitpid waitid wait wait3 wait4 kill killpg _exit setsid setpgid getpid
    getppid getuid geteuid getgid getegid getgroups setuid seteuid setgid setegid setgroups
    getgrouplist getpwuid getpwuid_r getpwnam getpwnam_r getgrnam getgrnam_r getgrgid
    getgrgid_r sigaction sigprocmask pthread_sigmask uname sysconf environ setenv unsetenv
    putenv clock_gettime localtime_r gmtime_r dlopen dlsym socket connect)

function(posix_layering_fail message)
  message(FATAL_ERROR "Layering: ${message}\n"
          "POSIX is reached only from ${kPosixFolder}; above it the Windows API and the "
          "framework are the only system interface.")
endfunction()

function(check_includes)
  set(found)
  foreach(folder IN LISTS kCheckedFolders)
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${ROOT}
         ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
    list(APPEND found ${files})
  endforeach()
  list(FILTER found EXCLUDE REGEX "^${kPosixFolder}/")
  set(violations)
  foreach(file IN LISTS found)
    file(STRINGS ${ROOT}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
      string(REGEX MATCH "[<\"]([^>\"]+)[>\"]" ignored "${line}")
      set(header ${CMAKE_MATCH_1})
      if(line MATCHES "include[ \t]*\"")
        if(header MATCHES "^${kPosixFolder}/")
          list(APPEND violations "${file}: \"${header}\" is a header of the POSIX layer")
        elseif(NOT EXISTS ${ROOT}/${header})
          list(APPEND violations
               "${file}: \"${header}\" is not a path from the repository root")
        endif()
      elseif(NOT header MATCHES "^[a-z_]+$" AND NOT header IN_LIST kLibraryHeaders)
        list(APPEND violations
             "${file}: <${header}> is neither a C++ standard header nor a library's")
      endif()
    endforeach()
  endforeach()
  if(violations)
    list(JOIN violations "\n  " text)
    posix_layering_fail("includes outside ${kPosixFolder}:\n  ${text}")
  endif()
endfunction()

function(check_calls)
  list(JOIN kPosixCalls "|" names)
  set(pattern "^(__)?(${names})(64)?(_2|_chk)?$")
  set(violations)
  foreach(object IN LISTS OBJECTS)
    execute_process(COMMAND ${NM} --undefined-only --format=just-symbols ${object}
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      posix_layering_fail("${NM} could not read ${object}")
    endif()
    string(REPLACE "\n" ";" symbols "${symbols}")
    foreach(symbol IN LISTS symbols)
      string(REGEX REPLACE "@.*" "" symbol "${symbol}")
      if(symbol MATCHES "${pattern}")
        list(APPEND violations "${object}: ${symbol}")
      endif()
    endforeach()
  endforeach()
  if(violations)
    list(JOIN violations "\n  " text)
    posix_layering_fail("POSIX calls outside ${kPosixFolder}:\n  ${text}")
  endif()
endfunction()

if(CHECK STREQUAL "includes")
  check_includes()
elseif(CHECK STREQUAL "calls")
  check_calls()
else()
  message(FATAL_ERROR "PosixLayering.cmake: CHECK must be includes or calls")
endif()
