# Dynamic range engines: block data model, block cores, per-block curves and
# the frame stages.
list(APPEND VISTUNE_REQUIRED_EXPORTS
  "DRETopInput_Dump_cmparam" "DRETopOutput_Dump_cmparam" "DREInitReg_cmparam" "DREReg_cmparam"
  "CDREVPTopFW::DREBlkNumCal(" "CDREVPTopFW::DREBlkHWRegCal(" "CDREVPTopFW::DREFrameHWRegCal("
  "CDREVPTopFW::DRETileHWRegCal(" "CDRETopFW::DREBlkHWRegCal(" "CDRETopFW::DREFrameHWRegCal("
  "CDRETopFW::DRETileHWRegCal(")
