#pragma once

class TMemDataSet;

// Defines the 34 fields of the cart (CODE, DESCRIPTION, ..., IS_MISSING) on an inactive dataset and
// opens it empty. Rows keep the order they were added in; nothing is required.
void CreateCartDataset(TMemDataSet& ACDS);
