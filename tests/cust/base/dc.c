/* Dynamic contrast values of the test base customer library. */
const unsigned int ScenceChangeTh1 = 12;
const unsigned int HDR_BlackRegionRange = 2;
