// String-table ids of the build engine.
#pragma once

#define IDS_INTERNAL_COMPRESSION_ERROR 1109
