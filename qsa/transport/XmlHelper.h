// The component's XML functions over the DOM documents: creation from ProgID lists, preparing, loading and
// building documents, XPath reads, answers of XML HTTP requests, and logging of documents and parse errors.
#pragma once

#include "qsa/transport/XmlHelperBuild.h"
#include "qsa/transport/XmlHelperError.h"
#include "qsa/transport/XmlHelperFactory.h"
#include "qsa/transport/XmlHelperLoad.h"
#include "qsa/transport/XmlHelperLog.h"
#include "qsa/transport/XmlHelperRead.h"
#include "qsa/transport/XmlHelperResponse.h"
#include "qsa/transport/XmlHelperText.h"
