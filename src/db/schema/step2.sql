/*
  Version 2: the year indexes and the recalculation that keeps a user's row
  whole. The week and hour checks of the orders come with this step as its
  rules (schema_version.cpp), which the upgrade first looks for rows breaking.
*/

-- The windows find a water year's rows by YRDESCR, which the views build from
-- YR. Each index below is on exactly the view's expression, so the database
-- reads only that year's rows, however many years the file keeps.
CREATE INDEX IX_T_USERS_YRDESCR ON T_USERS
  COMPUTED BY (CAST((YR + 1993) || '/' || (YR + 1994) AS VARCHAR(60)));
CREATE INDEX IX_T_ORDERS_YRDESCR ON T_ORDERS
  COMPUTED BY (CAST((YR + 1993) || '/' || (YR + 1994) AS VARCHAR(60)));
CREATE INDEX IX_T_QH_YRDESCR ON T_QH
  COMPUTED BY (CAST((YR + 1993) || '/' || (YR + 1994) AS VARCHAR(60)));

SET TERM ^ ;

/*
  A user's used volumes are the sums of TOTALQ of the user's day and night
  orders of that scheme and water year, per water type: Quota (K) into
  QUOTAUSED, Extra (E) into EXTRAUSED, Flexy (F) into FLEXYUSED. Cancel orders
  carry negative totals and so reduce use; no orders give 0.

  A user's row is stored compressed, and a used volume of 0 takes almost no
  room in it. When a volume first grows from 0 (the user's first orders of
  the year), the row no longer fits the room its page kept for it, and the
  engine would store it in two pieces on two pages from then on: every later
  recalculation of the user would then write pages to disk at once, the
  weekly import's 500 of them hundreds of pages. So that row is stored
  afresh instead (deleted and inserted with the same values, its user id as
  stored), on a page with room, and stays whole. Any other row is updated in
  place.
*/
ALTER PROCEDURE UPDATE_WATER_USED (SCHEME SMALLINT, YR SMALLINT, USERID VARCHAR(10))
AS
DECLARE QUSED BIGINT;
DECLARE EUSED BIGINT;
DECLARE FUSED BIGINT;
DECLARE STOREDID VARCHAR(10);
DECLARE NAME VARCHAR(45);
DECLARE AREA DOUBLE PRECISION;
DECLARE QUOTA INTEGER;
DECLARE INDQUOTAVOL INTEGER;
DECLARE EXTRAVOL INTEGER;
DECLARE FLEXYVOL INTEGER;
BEGIN
  SELECT COALESCE(SUM(IIF(O.WATERTYPE = 'K', O.TOTALQ, 0)), 0),
         COALESCE(SUM(IIF(O.WATERTYPE = 'E', O.TOTALQ, 0)), 0),
         COALESCE(SUM(IIF(O.WATERTYPE = 'F', O.TOTALQ, 0)), 0)
    FROM T_ORDERS O
   WHERE O.SCHEME = :SCHEME AND O.YR = :YR AND O.USERID = :USERID
    INTO :QUSED, :EUSED, :FUSED;

  UPDATE T_USERS U
     SET U.QUOTAUSED = :QUSED, U.EXTRAUSED = :EUSED, U.FLEXYUSED = :FUSED
   WHERE U.SCHEME = :SCHEME AND U.YR = :YR AND U.USERID = :USERID
     AND NOT ((COALESCE(U.QUOTAUSED, 0) = 0 AND :QUSED <> 0) OR
              (COALESCE(U.EXTRAUSED, 0) = 0 AND :EUSED <> 0) OR
              (COALESCE(U.FLEXYUSED, 0) = 0 AND :FUSED <> 0));
  IF (ROW_COUNT > 0) THEN
    EXIT;

  DELETE FROM T_USERS U
   WHERE U.SCHEME = :SCHEME AND U.YR = :YR AND U.USERID = :USERID
  RETURNING U.USERID, U.NAME, U.AREA, U.QUOTA, U.INDQUOTAVOL, U.EXTRAVOL, U.FLEXYVOL
       INTO :STOREDID, :NAME, :AREA, :QUOTA, :INDQUOTAVOL, :EXTRAVOL, :FLEXYVOL;
  IF (ROW_COUNT = 0) THEN
    EXIT;
  INSERT INTO T_USERS (SCHEME, YR, USERID, NAME, AREA, QUOTA, INDQUOTAVOL,
                       QUOTAUSED, EXTRAVOL, EXTRAUSED, FLEXYVOL, FLEXYUSED)
       VALUES (:SCHEME, :YR, :STOREDID, :NAME, :AREA, :QUOTA, :INDQUOTAVOL,
               :QUSED, :EXTRAVOL, :EUSED, :FLEXYVOL, :FUSED);
END^

SET TERM ; ^
