/* Sharpness values of the test base customer library: UpSlope is also in
   the customer library, which wins. */
const int UpSlope = 99;
const int DownThreshold = 512;
