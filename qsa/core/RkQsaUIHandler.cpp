// The central object's page host UI handler: the answers the browser controls of its service pages ask for.
#include "qsa/core/RkQsa.h"

IDocHostUIHandler* CRkQsa::GetDocHostUIHandler() { return this; }
