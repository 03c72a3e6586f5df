# Adds to an MSI written by wixl what wixl 0.101 cannot write (it ignores these
# attributes and elements): the checks file is never overwritten and never
# removed by the installer itself (Permanent, NeverOverwrite), the old version
# goes before the new one is installed (an upgrade replaces every program
# file), on removal k4keepedited deletes the checks file only when it is the
# one installed, and the programs' own logs beside them go too.
#
#   cmake -DMSI=FILE -P FinishMsi.cmake
find_program(MSIBUILD msibuild REQUIRED)
set(permanent_never_overwrite_64bit 400)
# Type 2 (a program from the Binary table) + 64 (its exit code ignored)
# + 1024 (deferred) + 2048 (as the system, not the user).
set(deferred_program 3138)
set(queries
  "UPDATE `Component` SET `Attributes` = ${permanent_never_overwrite_64bit} WHERE `Component` = 'Checks'"
  "UPDATE `InstallExecuteSequence` SET `Sequence` = 1450 WHERE `Action` = 'RemoveExistingProducts'"
  "INSERT INTO `CustomAction` (`Action`, `Type`, `Source`, `Target`) VALUES ('KeepEditedChecks', ${deferred_program}, 'KeepEditedFile', '\"[INSTALLDIR]K4Support.INI\" \"[INSTALLDIR]K4Support.INI.default\"')"
  "INSERT INTO `InstallExecuteSequence` (`Action`, `Condition`, `Sequence`) VALUES ('KeepEditedChecks', 'REMOVE=\"ALL\" AND NOT UPGRADINGPRODUCTCODE', 3490)")
# Named one by one: wine's msiexec ignores wildcards there.
foreach(log IN ITEMS K4Support.log K4Support.log.old k4check.log k4check.log.old)
  list(APPEND queries "INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`) VALUES ('${log}', 'Dashboard', '${log}', 'INSTALLDIR', 2)")
endforeach()
foreach(query IN LISTS queries)
  execute_process(COMMAND ${MSIBUILD} ${MSI} -q "${query}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "msibuild could not change ${MSI}: ${query}")
  endif()
endforeach()
