// The builder's class library: everything at once.
#pragma once
#include "cobject.h"
#include "cstring.h"
#include "collections.h"
#include "exceptions.h"
#include "file.h"
#include "archive.h"
#include "appsupport.h"
#include "filedialog.h"
