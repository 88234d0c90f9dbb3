/* Blue-light filter values of the test base library. */
const float MaxPercentage = 50.0f; /* percent */
const float CT1Deg = -5000.0f;     /* also in the customer library */
