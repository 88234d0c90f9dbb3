/* Data symbols of the test base customer library. */
const int vt_test_both = 1;       /* also in the customer library */
const int vt_test_base_only = 11;
