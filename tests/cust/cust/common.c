/* Data symbols of the test customer library. */
const int vt_test_both = 2;       /* overrides the base library */
const int vt_test_cust_only = 22;
const float vt_test_float = 1.5f;
const int vt_test_array[4] = {4, 3, 2, 1};
