/*
  Version 4: the week indexes, and the water used of a whole year in one
  call. The orders window, the upload and the forms read one week of a water
  year, and the week demand sums one week; without these indexes each of
  them read every order of the year. The list statements find the year by
  YRDESCR, so the week comes right after the scheme: they use the first two
  columns, a statement that names the year index (the week demand) all three.
*/

CREATE INDEX IX_T_ORDERS_WEEK ON T_ORDERS (SCHEME, WEEKNO, YR);
CREATE INDEX IX_T_QH_WEEK ON T_QH (SCHEME, WEEKNO, YR);

SET TERM ^ ;

/*
  The water used of every user of a scheme and water year, recalculated as
  UPDATE_WATER_USED does it for one user: after an import of the year's
  orders, one call instead of one call per user.
*/
CREATE PROCEDURE UPDATE_WATER_USED_YEAR (SCHEME SMALLINT, YR SMALLINT)
AS
DECLARE USERID VARCHAR(10);
BEGIN
  FOR SELECT U.USERID FROM T_USERS U
       WHERE U.SCHEME = :SCHEME AND U.YR = :YR
        INTO :USERID
  DO EXECUTE PROCEDURE UPDATE_WATER_USED (:SCHEME, :YR, :USERID);
END^

SET TERM ; ^

GRANT EXECUTE ON PROCEDURE UPDATE_WATER_USED_YEAR TO ROLE "ADMIN";
