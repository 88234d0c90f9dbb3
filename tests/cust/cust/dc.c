/* Dynamic contrast values of the test customer library: plain names reach
   the working and SDR sets, "HDR_" names the HDR set. */
const unsigned int BlackEffectEnable = 0;
const unsigned int MiddleRegionGain = 100;
const unsigned int MiddleRegionGain2 = 50;
const unsigned int ContrastAdjust1 = 3;
const unsigned int HDR_WhiteRegionGain = 77;
const unsigned int HDR_ContentSmooth1 = 9;
