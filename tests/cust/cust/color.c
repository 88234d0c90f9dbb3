/* Blue-light filter values of the test customer library. */
const float CT1Deg = -6000.0f;
const float BlueSatWeight[10] = {32.0f, 16.0f, 8.0f, 0.0f, 32.0f, 64.0f, 32.0f, 32.0f, 32.0f, 0.0f};
const int SkinHidx = 9;
const float SkinHue = -4.0f;
const float RecoverW2 = 0.25f;
