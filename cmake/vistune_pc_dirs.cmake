# The prefix, libdir and includedir lines of vistune.pc. The prefix is found
# from the file's own location (<libdir>/pkgconfig), so an installed tree can
# be moved or unpacked anywhere; a directory given as an absolute path is
# written as it is, since it does not move with the prefix.
function(vistune_pc_dirs libdir includedir install_prefix)
  if(IS_ABSOLUTE "${libdir}")
    set(prefix "${install_prefix}")
  else()
    file(RELATIVE_PATH up "/_/${libdir}/pkgconfig" "/_")
    string(REGEX REPLACE "/+$" "" up "${up}")
    set(prefix "\${pcfiledir}/${up}")
  endif()
  foreach(kind libdir includedir)
    string(TOUPPER ${kind} KIND)
    if(IS_ABSOLUTE "${${kind}}")
      set(VISTUNE_PC_${KIND} "${${kind}}" PARENT_SCOPE)
    else()
      set(VISTUNE_PC_${KIND} "\${prefix}/${${kind}}" PARENT_SCOPE)
    endif()
  endforeach()
  set(VISTUNE_PC_PREFIX "${prefix}" PARENT_SCOPE)
endfunction()
