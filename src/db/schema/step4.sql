/*
  Version 4: the week indexes. The orders window, the upload and the forms
  read one week of a water year, and the week demand sums one week; without
  these indexes each of them read every order of the year. The list
  statements find the year by YRDESCR, so the week comes right after the
  scheme: they use the first two columns, a statement that names the year
  index (the week demand) all three.
*/

CREATE INDEX IX_T_ORDERS_WEEK ON T_ORDERS (SCHEME, WEEKNO, YR);
CREATE INDEX IX_T_QH_WEEK ON T_QH (SCHEME, WEEKNO, YR);
