#pragma once
// How many users hold the logger (AcquireLogging minus ReleaseLogging); the first reads the
// configuration, the last destroys the logger.

int GetLoggingUserCount();
