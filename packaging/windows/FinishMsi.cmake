# Adds to an MSI written by wixl what wixl 0.101 cannot write (it ignores these
# attributes): the checks file is never overwritten and never removed by the
# installer itself (Permanent, NeverOverwrite), the old version goes before the
# new one is installed (an upgrade replaces every program file), and on removal
# k4keepedited deletes the checks file only when it is the one installed.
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
foreach(query IN LISTS queries)
  execute_process(COMMAND ${MSIBUILD} ${MSI} -q "${query}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "msibuild could not change ${MSI}: ${query}")
  endif()
endforeach()
